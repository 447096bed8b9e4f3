#include "device/probe.h"
