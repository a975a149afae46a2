#!/usr/bin/env bash
# One benchmark: programs/grid2d.src against programs/grid2d.lua.
source "$(dirname "$0")/lib.sh"
pair grid2d "${GOAL:-2x}"
