module Hostsim
  # Host objects that accept observers. Callbacks run in the order the observers were added; a callback
  # that raises is reported (as the host prints it to its Ruby console) and the others still run.
  module Observable
    def add_observer(observer)
      observers << observer unless observers.include?(observer)
      true
    end

    def remove_observer(observer) = !observers.delete(observer).nil?

    def observers = (@observers ||= [])

    def notify(callback, *args)
      observers.dup.each do |o|
        next unless o.respond_to?(callback)
        Hostsim.protect("#{o.class}##{callback}") { o.public_send(callback, *args) }
      end
      nil
    end
  end
end
