module Hostsim
  # Keyed settings of a model (rendering options, shadow info, options providers). A write of a new
  # value marks the model modified, redraws the view and tells the observers.
  class KeyedOptions
    include Enumerable
    include Observable

    attr_reader :model

    def initialize(model, defaults)
      @model = model
      @values = defaults.dup
    end

    def [](key) = known?(key.to_s) ? @values[key.to_s] : nil
    def hostsim_late_notifications? = true
    def keys = @values.keys.select { |k| known?(k) }
    def each(&block) = to_h.each(&block)
    alias each_pair each
    def each_key(&block) = keys.each(&block)
    def count = keys.size
    alias size count
    alias length count
    def has_key?(key) = known?(key.to_s) && @values.key?(key.to_s)
    alias key? has_key?
    def to_h = @values.select { |k, _| known?(k) }

    def []=(key, value)
      key = key.to_s
      raise ArgumentError, "#{self.class.name.split('::').last}: no option #{key.inspect} on this host" unless settable?(key)
      return value if @values[key] == value && @values.key?(key)
      @values[key] = value
      @model&.modified!
      @model&.appearance_changed!
      changed(key)
      value
    end

    # Loading sets values without telling anyone.
    def load!(values)
      values.each { |k, v| @values[k.to_s] = v }
    end

    private

    # Keys this host knows; every key of the defaults unless a class says otherwise.
    def known?(_key) = true
    def settable?(key) = known?(key)

    def changed(_key); end
  end
end

module Sketchup
  class RenderingOptions < Hostsim::KeyedOptions
    DEFAULTS = {
      'BackgroundColor' => Color.new(255, 255, 255),
      'ForegroundColor' => Color.new(0, 0, 0),
      'FaceFrontColor' => Color.new(255, 255, 255),
      'RenderMode' => 2,
      'EdgeDisplayMode' => 1,
      'DrawEdges' => true,
      'DisplaySketchAxes' => false,
      'HideConstructionGeometry' => false,
      'DisplaySectionCuts' => true,
      'DisplaySectionPlanes' => true,
      'DisplayFog' => false,
      'FogStartDist' => 0.0,
      'FogEndDist' => 1000.0,
      'FogColor' => Color.new(200, 200, 200),
      'FogUseBkColor' => true
    }.freeze

    # The type code handed to observers: the key's place in DEFAULTS (a stand-in convention).
    def self.type_of(key) = DEFAULTS.keys.index(key) || DEFAULTS.size

    # Keys that came with a later host version.
    SINCE = { 'DisplaySectionCuts' => 15 }.freeze

    def initialize(model) = super(model, DEFAULTS)

    private

    def known?(key) = DEFAULTS.key?(key) && Hostsim.since?(SINCE.fetch(key, 0))

    def changed(key)
      model&.geometry_changed! if %w[FaceFrontColor RenderMode EdgeDisplayMode DrawEdges ForegroundColor
                                     DisplaySketchAxes].include?(key)
      notify(:onRenderingOptionsChanged, self, self.class.type_of(key))
    end
  end

  class ShadowInfo < Hostsim::KeyedOptions
    DEFAULTS = {
      'DisplayShadows' => false,
      'UseSunForAllShading' => false,
      'Light' => 80,
      'Dark' => 45,
      'SunDirection' => Geom::Vector3d.new(0.4, -0.5, 0.77),
      'ShadowTime' => Time.utc(2002, 11, 8, 13, 30),
      'City' => 'Boulder',
      'Country' => 'USA',
      'Latitude' => 40.018,
      'Longitude' => -105.25,
      'TZOffset' => -7.0,
      'DisplayOnAllFaces' => true,
      'DisplayOnGroundPlane' => true,
      'EdgesCastShadows' => false
    }.freeze

    def self.type_of(key) = DEFAULTS.keys.index(key) || DEFAULTS.size

    def initialize(model) = super(model, DEFAULTS)

    private

    def changed(key)
      model&.geometry_changed!
      notify(:onShadowInfoChanged, self, self.class.type_of(key))
    end
  end

  class OptionsProvider < Hostsim::KeyedOptions
    attr_reader :name

    def initialize(model, name, defaults)
      super(model, defaults)
      @name = name
    end

    private

    def changed(key)
      notify(:onOptionsProviderChanged, self, key)
    end
  end

  class OptionsManager
    include Enumerable

    DEFAULTS = {
      'PageOptions' => { 'ShowTransition' => true, 'TransitionTime' => 2.0 },
      'SlideshowOptions' => { 'LoopSlideshow' => true, 'SlideTime' => 1.0 },
      'UnitsOptions' => { 'LengthUnit' => 0, 'LengthPrecision' => 4 },
      'NamedOptions' => {},
      'PrintOptions' => {}
    }.freeze

    def initialize(model)
      @providers = DEFAULTS.map { |name, values| OptionsProvider.new(model, name, values) }
    end

    def [](key) = key.is_a?(Integer) ? @providers[key] : @providers.find { |p| p.name == key.to_s }
    def each(&block) = @providers.each(&block)
    def keys = @providers.map(&:name)
    def count = @providers.size
    alias size count
    alias length count
  end
end
