#!/usr/bin/env bash
# One benchmark: programs/sorta.src against programs/sorta.lua.
source "$(dirname "$0")/lib.sh"
pair sorta "${GOAL:-1.2x}"
