// A device header that reaches up into the operations.
#include "operations/dump.h"
