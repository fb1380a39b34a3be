// The data file layer reaching sideways into the kernels: refused as well.
#include "stats/shell_sort.h"
