// The channel kinds that action nodes make and configure, gathered in one include.
#pragma once

#include "anim/channels/MotionBVSpeech.h"
#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionMaterial.h"
#include "anim/channels/MotionOrientationTrackTarget.h"
#include "anim/channels/MotionVertexKeyframes.h"
#include "anim/channels/MotionXYZ.h"
