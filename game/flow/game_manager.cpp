#include "game/flow/game_manager.h"
