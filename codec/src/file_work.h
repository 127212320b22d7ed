// The tallies behind ReadCodecFileWork.
#pragma once

namespace imgcodec {

enum class FileWork { Mapping, Unmapping, HeaderRead, Decode };

void Tally(FileWork work);

}  // namespace imgcodec
