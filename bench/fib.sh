#!/usr/bin/env bash
# One benchmark: programs/fib.src against programs/fib.lua.
source "$(dirname "$0")/lib.sh"
pair fib "${GOAL:-2x}"
