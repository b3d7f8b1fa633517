#pragma once
// The worker facility: worker count, frame gate, executors and their batch operations.

#include "kerv_workers/coverage.hpp"
#include "kerv_workers/executor.hpp"
#include "kerv_workers/frame_gate.hpp"
#include "kerv_workers/worker_count.hpp"
