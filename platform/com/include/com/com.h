// Umbrella header of the COM stand-in.
#pragma once

#include "com/types.h"
#include "com/unknwn.h"
#include "com/oleauto.h"
#include "com/objbase.h"
#include "com/registry.h"
