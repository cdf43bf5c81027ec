// The intrusive list lives with the file-format layer, so that the scene model can use it too.
#pragma once

#include "fileformat/List.h"
