// The card list has no business talking to the reader.
#include "device/protocol.h"
