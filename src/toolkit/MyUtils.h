#pragma once
// The utility namespace MyUtils: one include for all of it.

#include "MyUtilsImages.h"
#include "MyUtilsSystem.h"
#include "MyUtilsText.h"
#include "MyUtilsTime.h"
#include "MyUtilsUtf8.h"
