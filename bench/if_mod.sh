#!/usr/bin/env bash
# One benchmark: programs/if_mod.src against programs/if_mod.lua.
source "$(dirname "$0")/lib.sh"
pair if_mod "${GOAL:-2x}"
