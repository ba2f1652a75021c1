#include "persist/Settings.h"
