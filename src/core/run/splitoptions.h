#pragma once

namespace halvorix::run {

// What a run is asked for besides the dump, the target directory and the maximum part size.
struct SplitOptions {
  // Write the part files gzip-compressed, «<name>_<number>.sql.gz», the maximum then holding for
  // the compressed files: for upload forms that take .sql.gz files and limit the bytes uploaded.
  bool compressParts = false;
};

}  // namespace halvorix::run
