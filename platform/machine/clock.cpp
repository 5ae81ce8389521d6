#include "platform/machine/clock.h"

#include <algorithm>

#include "platform/machine/machine.h"

namespace pc {

void Clock::Schedule(MachineTime when, ClockClient& client, uint32_t tag) {
  for (Event& event : events_) {
    if (event.client == &client && event.tag == tag) {
      event.when = when;
      event.sequence = next_sequence_++;
      return;
    }
  }
  events_.push_back(Event{when, next_sequence_++, &client, tag});
}

void Clock::Cancel(ClockClient& client, uint32_t tag) {
  std::erase_if(events_,
                [&](const Event& event) { return event.client == &client && event.tag == tag; });
}

bool Clock::IsScheduled(const ClockClient& client, uint32_t tag) const {
  return std::any_of(events_.begin(), events_.end(), [&](const Event& event) {
    return event.client == &client && event.tag == tag && event.when != kUnscheduled;
  });
}

void Clock::AddStream(ClockStream& stream) { streams_.push_back(&stream); }

void Clock::RemoveStream(ClockStream& stream) { std::erase(streams_, &stream); }

MachineTime Clock::NextEventBefore(MachineTime target) const {
  MachineTime next = target;
  for (const Event& event : events_) next = std::min(next, event.when);
  return next;
}

void Clock::SyncStreams(MachineTime time) {
  for (ClockStream* stream : streams_) stream->AdvanceTo(time);
}

void Clock::AdvanceTo(MachineTime target) {
  for (;;) {
    auto due = events_.end();
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->when > target) continue;
      if (due == events_.end() || it->when < due->when ||
          (it->when == due->when && it->sequence < due->sequence)) {
        due = it;
      }
    }
    if (due == events_.end()) break;
    // The event's entry stays, unscheduled, so that a periodic client that
    // schedules again from its event finds its place without a search past
    // the end or a move of the others.
    const Event event = *due;
    due->when = kUnscheduled;
    // An event scheduled in the past happens now: time never runs backwards.
    const MachineTime when = std::max(event.when, now_);
    for (ClockStream* stream : streams_) stream->BeforeEvent(when);
    now_ = when;
    event.client->OnClockEvent(event.tag);
    Machine::Current().ServiceInterrupts();
  }
  // Streams are brought up to the end even when the last event fell on it:
  // a stream that waits through events would otherwise stay behind.
  now_ = std::max(now_, target);
  SyncStreams(now_);
}

}  // namespace pc

pc::MachineTime MachineNow() { return pc::Machine::Current().clock().Now(); }

void WaitUntil(pc::MachineTime when) { pc::Machine::Current().WaitUntil(when); }

void WaitIdle() { pc::Machine::Current().WaitIdle(); }

void WakeForeground() { pc::Machine::Current().WakeForeground(); }
