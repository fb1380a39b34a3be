// The command line reading a table itself instead of through the analysis: refused.
#include "tables/tolerance_table.h"
