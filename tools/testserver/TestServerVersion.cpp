#include "TestServerVersion.h"
