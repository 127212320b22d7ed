// The tallies behind ReadCodecFileWork.
#pragma once

namespace imgcodec {

enum class FileWork { Mapping, HeaderRead, Decode };

void Tally(FileWork work);

}  // namespace imgcodec
