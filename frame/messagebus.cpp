#include "frame/messagebus.h"

TSessionMessageBus::~TSessionMessageBus() = default;
