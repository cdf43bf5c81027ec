// The channel kinds that action nodes make and configure, gathered in one include.
#pragma once

#include "anim/MotionBVSpeech.h"
#include "anim/MotionChannel.h"
#include "anim/MotionMaterial.h"
#include "anim/MotionOrientationTrackTarget.h"
#include "anim/MotionVertexKeyframes.h"
#include "anim/MotionXYZ.h"
