// Built as a source of the foundation, which stands beneath the home screen: it must not build,
// though no script that reads include lines could tell where the macro leads.
#define UPWARD_HEADER "home/form_main.h"
#include UPWARD_HEADER
