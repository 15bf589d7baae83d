#include "game/game_manager.h"
