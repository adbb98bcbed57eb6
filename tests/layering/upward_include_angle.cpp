// Built as a source of the foundation, which stands beneath the home screen: it must not build.
#include <home/form_main.h>
