#pragma once

namespace venkal {

enum class DictationMode { fast, enhanced };

} // namespace venkal
