module Sketchup
  # An RGBA colour with 0..255 components.
  class Color
    attr_reader :red, :green, :blue, :alpha

    def initialize(*args)
      args = args.first.to_a if args.size == 1 && args.first.respond_to?(:to_a)
      args = [255, 255, 255] if args.empty?
      raise ArgumentError, 'Color needs 3 or 4 components' unless [3, 4].include?(args.size)
      @red, @green, @blue, @alpha = args.map do |c|
        raise ArgumentError, "colour component #{c.inspect} is not a finite number" unless c.is_a?(Numeric) && c.finite?
        (c.is_a?(Float) && c <= 1.0 ? (c * 255).round : c.to_i).clamp(0, 255)
      end
      @alpha ||= 255
    end

    attr_writer :red, :green, :blue, :alpha
    def to_a = [@red, @green, @blue, @alpha]
    def to_i = @red | (@green << 8) | (@blue << 16)
    def ==(other) = other.is_a?(Color) && to_a == other.to_a
    def to_s = "Color(#{to_a.join(', ')})"
    alias inspect to_s

    # 0..1 floats for the GL view.
    def to_gl = [@red / 255.0, @green / 255.0, @blue / 255.0]
  end
end
