module Hostsim
  # Methods the host's API gained in a later version: on an older host they are missing, as there, both to
  # a call (NoMethodError) and to respond_to?.
  module Versioned
    def self.since(klass, major, *names)
      names.each do |name|
        original = klass.instance_method(name)
        klass.define_method(name) do |*args, &block|
          unless Hostsim.since?(major)
            raise NoMethodError.new("undefined method `#{name}' for #{inspect} (host #{Sketchup.version})", name)
          end
          original.bind_call(self, *args, &block)
        end
      end
      gated = klass.instance_variable_get(:@hostsim_versioned) || {}
      names.each { |n| gated[n.to_sym] = major }
      klass.instance_variable_set(:@hostsim_versioned, gated)
      return if klass.method_defined?(:hostsim_versioned_respond_to?)

      klass.define_method(:hostsim_versioned_respond_to?) do |name|
        major_needed = self.class.instance_variable_get(:@hostsim_versioned)&.[](name.to_sym)
        major_needed.nil? || Hostsim.since?(major_needed)
      end
      klass.define_method(:respond_to?) do |name, include_all = false|
        hostsim_versioned_respond_to?(name) && super(name, include_all)
      end
    end
  end
end
