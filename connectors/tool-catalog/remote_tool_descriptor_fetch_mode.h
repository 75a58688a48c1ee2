#pragma once

namespace venkal {

// Whether a server's tools are asked for now or may come from the catalog cache.
enum class RemoteMCPToolDescriptorFetchMode { fresh, cached };

} // namespace venkal
