// One trace's channel assignment.
#include "records/TraceMapItem.h"

// Copies channel, polarity and both flags; assigning an item to itself changes nothing.
TraceMapItem& TraceMapItem::operator=(const TraceMapItem& other) {
  if (this != &other) {
    channel = other.channel;
    polarity = other.polarity;
    stack = other.stack;
    on = other.on;
  }
  return *this;
}
