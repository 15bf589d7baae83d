// Hands lsan.supp to LeakSanitizer from inside the test programs, so the suppressions apply
// however the tests are started (ctest or the binary itself).
#include "lsan_suppressions.inc"

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return kLsanSuppressions;
}
