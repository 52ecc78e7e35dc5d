// The scratch-directory fixture moved to the shared test support; this name still reaches it.
#pragma once

#include "support/scratch_directory.h"
