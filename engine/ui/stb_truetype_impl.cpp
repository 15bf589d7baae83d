// The one definition of stb_truetype's functions; built without warnings, as third-party code.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
