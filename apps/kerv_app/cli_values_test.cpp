#include "kerv_app/value_text.hpp"
