// Reading one item of the configuration file.
//
// Items are separated by commas or line ends; double quotes keep commas and
// blanks inside an item. The reader starts right after the last byte the
// previous item used and never looks further than the item it reads.
#pragma once

#include <string>

#include "files/input_source.h"

namespace kormel::run {

/// The next item; raises 62 when the input ends before an item begins.
std::string ReadItem(files::InputSource& input);

}  // namespace kormel::run
