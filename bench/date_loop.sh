#!/usr/bin/env bash
# One benchmark: programs/date_loop.src against programs/date_loop.lua.
source "$(dirname "$0")/lib.sh"
pair date_loop "${GOAL:-2x}"
