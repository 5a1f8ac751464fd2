#pragma once

// Routes for client tests only (enabled by --test-routes): replies that the real endpoints
// never give on purpose, so every failure sentence of the client transport can be reached.

#include "core/http_core.h"
#include "core/service_context.h"

namespace service {

void registerTestRoutes(ApiRouter& router, ServiceContext& context);

}  // namespace service
