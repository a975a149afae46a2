#!/usr/bin/env bash
# One benchmark: programs/if_and_or.src against programs/if_and_or.lua.
source "$(dirname "$0")/lib.sh"
pair if_and_or "${GOAL:-2x}"
