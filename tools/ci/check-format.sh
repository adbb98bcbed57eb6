#!/usr/bin/env bash
# Fails when clang-format would rewrite any tracked C++ file.
set -euo pipefail
cd "$(dirname "$0")/../.."
git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror
