# Geom: points, vectors and transformations, as far as the stand-in and its callers need them.
module Geom
  # Shared by Point3d and Vector3d: three coordinates, array-like access.
  module Triple
    attr_accessor :x, :y, :z

    def initialize(*args)
      args = args.first.to_a if args.size == 1
      args = [0.0, 0.0, 0.0] if args.empty?
      raise ArgumentError, "#{self.class.name} needs 2 or 3 coordinates" unless [2, 3].include?(args.size)
      @x, @y, @z = args.map(&:to_f)
      @z ||= 0.0
    end

    def to_a = [@x, @y, @z]
    def [](i) = to_a.fetch(i)
    def ==(other) = other.respond_to?(:to_a) && to_a == other.to_a.map(&:to_f)
    def to_s = "#{self.class.name.split('::').last}(#{to_a.join(', ')})"
    alias inspect to_s
  end

  class Point3d
    include Triple

    def +(v) = Point3d.new(x + v.x, y + v.y, z + v.z)

    def -(other)
      other.is_a?(Point3d) ? Vector3d.new(x - other.x, y - other.y, z - other.z) : Point3d.new(x - other.x, y - other.y, z - other.z)
    end

    def distance(other) = (self - Point3d.new(other.to_a)).length
    def clone = Point3d.new(to_a)

    def transform(t) = t * self
  end

  class Vector3d
    include Triple

    def +(v) = Vector3d.new(x + v.x, y + v.y, z + v.z)
    def -(v) = Vector3d.new(x - v.x, y - v.y, z - v.z)
    def *(other) = other.is_a?(Numeric) ? Vector3d.new(x * other, y * other, z * other) : cross(other)
    def %(other) = dot(other)
    def dot(v) = x * v.x + y * v.y + z * v.z
    def cross(v) = Vector3d.new(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x)
    def length = Math.sqrt(dot(self))
    def valid? = length > 1e-12
    def reverse = Vector3d.new(-x, -y, -z)
    def clone = Vector3d.new(to_a)

    def normalize
      l = length
      l > 0 ? Vector3d.new(x / l, y / l, z / l) : Vector3d.new(0, 0, 0)
    end

    def parallel?(v) = cross(v).length <= 1e-9 * [length * v.length, 1e-30].max
    def samedirection?(v) = parallel?(v) && dot(v) > 0
  end

  # A 4x4 matrix kept as 16 numbers column after column, as SketchUp's to_a gives them.
  class Transformation
    def initialize(arg = nil)
      @m = case arg
           when nil then [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1].map(&:to_f)
           when Transformation then arg.to_a
           when Array
             raise ArgumentError, 'Transformation needs 16 numbers' unless arg.size == 16
             arg.map(&:to_f)
           when Point3d, Vector3d then [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, arg.x, arg.y, arg.z, 1].map(&:to_f)
           else raise ArgumentError, "cannot make a Transformation of #{arg.class}"
           end
    end

    def self.translation(v) = new(Vector3d.new(v.to_a))

    def to_a = @m.dup
    def origin = Point3d.new(@m[12], @m[13], @m[14])
    def xaxis = Vector3d.new(@m[0], @m[1], @m[2]).normalize
    def yaxis = Vector3d.new(@m[4], @m[5], @m[6]).normalize
    def zaxis = Vector3d.new(@m[8], @m[9], @m[10]).normalize
    def xscale = Vector3d.new(@m[0], @m[1], @m[2]).length
    def yscale = Vector3d.new(@m[4], @m[5], @m[6]).length
    def zscale = Vector3d.new(@m[8], @m[9], @m[10]).length
    def identity? = @m == Transformation.new.to_a

    def *(other)
      case other
      when Transformation
        a = @m
        b = other.to_a
        Transformation.new(Array.new(16) { |i| c, r = i.divmod(4); (0..3).sum { |k| a[k * 4 + r] * b[c * 4 + k] } })
      when Point3d
        w = @m[3] * other.x + @m[7] * other.y + @m[11] * other.z + @m[15]
        Point3d.new(*(0..2).map { |r| (@m[r] * other.x + @m[4 + r] * other.y + @m[8 + r] * other.z + @m[12 + r]) / w })
      when Vector3d
        Vector3d.new(*(0..2).map { |r| @m[r] * other.x + @m[4 + r] * other.y + @m[8 + r] * other.z })
      else raise ArgumentError, "cannot transform #{other.class}"
      end
    end
  end

  class BoundingBox
    attr_reader :min, :max

    def initialize
      @min = @max = nil
    end

    def add(*points)
      points.flatten.each do |p|
        p = Point3d.new(p.to_a)
        @min = @min ? Point3d.new([@min.x, p.x].min, [@min.y, p.y].min, [@min.z, p.z].min) : p
        @max = @max ? Point3d.new([@max.x, p.x].max, [@max.y, p.y].max, [@max.z, p.z].max) : p
      end
      self
    end

    def empty? = @min.nil?
    def valid? = !empty?
    def center = empty? ? Point3d.new : Point3d.new((@min.x + @max.x) / 2, (@min.y + @max.y) / 2, (@min.z + @max.z) / 2)
    def diagonal = empty? ? 0.0 : @min.distance(@max)
  end
end
