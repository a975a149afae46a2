#!/usr/bin/env bash
# One benchmark: programs/while_count.src against programs/while_count.lua.
source "$(dirname "$0")/lib.sh"
pair while_count "${GOAL:-2x}"
