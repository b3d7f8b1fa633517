#include "kerv_formats/flight_model/diagnostic.hpp"

#include <gtest/gtest.h>
