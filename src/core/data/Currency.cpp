#include "core/data/Currency.h"
