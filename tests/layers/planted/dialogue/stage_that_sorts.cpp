// A stage that runs a kernel itself instead of the analysis's step: refused.
#include "stats/shell_sort.h"
