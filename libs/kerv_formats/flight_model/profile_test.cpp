#include "kerv_formats/flight_model.hpp"

#include <gtest/gtest.h>
