#pragma once
// The utility namespace MyUtils: one include for all of it.

#include "MyUtilsTime.h"
