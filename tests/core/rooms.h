#pragma once

// The engine's tests reach into every room; they see all the rooms' names at once.

namespace halvorix::input {}
namespace halvorix::sql {}
namespace halvorix::split {}
namespace halvorix::output {}
namespace halvorix::run {}

namespace halvorix::test {
using namespace halvorix::input;
using namespace halvorix::sql;
using namespace halvorix::split;
using namespace halvorix::output;
using namespace halvorix::run;
}  // namespace halvorix::test
