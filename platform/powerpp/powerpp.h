// The class library in one include.
#pragma once

#include "powerpp/application.h"
#include "powerpp/boss.h"
#include "powerpp/button.h"
#include "powerpp/document.h"
#include "powerpp/draw.h"
#include "powerpp/geometry.h"
#include "powerpp/menu.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "powerpp/tdi.h"
#include "powerpp/typeinfo.h"
#include "powerpp/view.h"
#include "powerpp/window.h"
#include "powerpp/collect.h"
