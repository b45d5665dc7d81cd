module Hostsim
  # Host objects that accept observers. Callbacks run in the order the observers were added; a callback
  # that raises is reported (as the host prints it to its Ruby console) and the others still run. When the
  # object's notifications may come late (view and options, whose timing the host does not document) and
  # the host runs with deferred notifications, they are delivered from the event loop instead of inside the
  # call that caused them.
  module Observable
    def add_observer(observer)
      observers << observer unless observers.include?(observer)
      true
    end

    def remove_observer(observer) = !observers.delete(observer).nil?

    def observers = (@observers ||= [])

    def notify(callback, *args)
      return Hostsim.defer_notification(self, callback, args) if Hostsim.deferred_notifications && hostsim_late_notifications?
      hostsim_deliver(callback, args)
    end

    def hostsim_late_notifications? = false

    def hostsim_deliver(callback, args)
      observers.dup.each do |o|
        next unless o.respond_to?(callback)
        Hostsim.protect("#{o.class}##{callback}") { o.public_send(callback, *args) }
      end
      nil
    end
  end
end
