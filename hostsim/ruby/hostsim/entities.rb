require 'securerandom'

module Sketchup
  # Base of everything in a model: id, validity and attribute dictionaries.
  class Entity
    include Hostsim::Observable

    attr_reader :model

    def initialize(model)
      @model = model
      @entity_id = Hostsim.next_entity_id
      @valid = true
      @dictionaries = nil
    end

    def entityID = @entity_id
    def persistent_id = @entity_id
    def valid? = @valid
    def deleted? = !@valid
    def typename = self.class.name.split('::').last
    def inspect = "#<#{self.class.name}:#{@entity_id}>"
    alias to_s inspect

    def invalidate_entity!
      @valid = false
    end

    # nil when the entity has no dictionary, as the host answers.
    def attribute_dictionaries = @dictionaries

    def attribute_dictionary(name, create = false)
      name = name.to_s
      dict = @dictionaries && @dictionaries[name]
      return dict if dict || !create
      @dictionaries ||= AttributeDictionaries.new(self)
      @dictionaries.create(name)
    end

    def get_attribute(dict_name, key, default = nil)
      dict = attribute_dictionary(dict_name)
      return default unless dict
      value = dict[key]
      value.nil? ? default : value
    end

    def set_attribute(dict_name, key, value)
      attribute_dictionary(dict_name, true)[key] = value
    end

    def delete_attribute(dict_name, key = nil)
      dict = attribute_dictionary(dict_name)
      return false unless dict
      return !@dictionaries.delete(dict_name).nil? if key.nil?
      !dict.delete_key(key).nil?
    end

    def touch_model!
      @model&.modified!
    end
  end

  class AttributeDictionaries < Entity
    include Enumerable

    def initialize(owner)
      super(owner.model)
      @owner = owner
      @list = {}
    end

    def [](name) = @list[name.to_s]
    def each(&block) = @list.values.each(&block)
    def count = @list.size
    alias size count
    alias length count

    def create(name)
      touch_model!
      @list[name] = AttributeDictionary.new(@owner, name)
    end

    def delete(name_or_dict)
      name = name_or_dict.is_a?(AttributeDictionary) ? name_or_dict.name : name_or_dict.to_s
      dict = @list.delete(name)
      return nil unless dict
      dict.invalidate_entity!
      touch_model!
      dict
    end
  end

  # Key/value store saved with the model. Keys are strings; values are the types the host can store.
  class AttributeDictionary < Entity
    include Enumerable

    attr_reader :name

    def initialize(owner, name)
      super(owner.model)
      @name = name
      @values = {}
    end

    def [](key) = @values[key.to_s]

    def []=(key, value)
      Hostsim::AttributeValue.check!(value)
      touch_model!
      @values[key.to_s] = value
    end

    def keys = @values.keys
    def values = @values.values
    def each(&block) = @values.each(&block)
    alias each_pair each
    def count = @values.size
    alias size count
    alias length count
    def to_h = @values.dup

    def delete_key(key)
      touch_model!
      @values.delete(key.to_s)
    end
  end

  class Drawingelement < Entity
    attr_reader :layer, :material

    def initialize(model)
      super
      @layer = model&.layers&.[](0)
      @material = nil
      @hidden = false
    end

    def layer=(layer)
      layer = @model.layers[layer] unless layer.is_a?(Layer)
      raise ArgumentError, 'no such layer' unless layer
      @layer = layer
      geometry_changed!
    end

    def material=(material)
      material = @model.materials[material] if material && !material.is_a?(Material)
      @material = material
      geometry_changed!
    end

    def hidden? = @hidden

    def hidden=(value)
      @hidden = value ? true : false
      geometry_changed!
    end

    def visible? = !@hidden

    def geometry_changed!
      touch_model!
      @model&.geometry_changed!
    end
  end

  class Vertex < Entity
    attr_reader :position

    def initialize(model, position)
      super(model)
      @position = position
    end
  end

  # A planar polygon; the view triangulates it.
  class Face < Drawingelement
    attr_reader :points

    def initialize(model, points)
      super(model)
      raise ArgumentError, 'a face needs at least 3 points' if points.size < 3
      @points = points.map { |p| Geom::Point3d.new(p.to_a) }
      raise ArgumentError, 'the points of a face must not lie on one line' unless normal.valid?
    end

    def vertices = @points.map { |p| Vertex.new(@model, p) }
    def back_material = nil

    # Newell's method: robust for concave polygons.
    def normal
      n = [0.0, 0.0, 0.0]
      @points.each_with_index do |a, i|
        b = @points[(i + 1) % @points.size]
        n[0] += (a.y - b.y) * (a.z + b.z)
        n[1] += (a.z - b.z) * (a.x + b.x)
        n[2] += (a.x - b.x) * (a.y + b.y)
      end
      Geom::Vector3d.new(n).normalize
    end

    def erase!
      @model.entities.erase_entities(self)
    end
  end

  class Edge < Drawingelement
    attr_reader :start, :end
  end

  class Group < Drawingelement; end
  class ComponentInstance < Drawingelement; end
  class ConstructionPoint < Drawingelement; end
  class SectionPlane < Drawingelement; end
  class Image < Drawingelement; end

  class ComponentDefinition < Entity
    def name = ''
  end

  class DefinitionList < Entity
    include Enumerable

    def each(&) = [].each(&)
    def count = 0
    alias size count
    alias length count
    def [](_index) = nil
  end

  # The model's top-level geometry.
  class Entities
    include Enumerable
    include Hostsim::Observable

    attr_reader :model

    def initialize(model)
      @model = model
      @list = []
    end

    def each(&block) = @list.dup.each(&block)
    def [](index) = @list[index]
    def count = @list.size
    alias size count
    alias length count

    def add_face(*points)
      points = points.flatten(1) if points.size == 1
      face = Face.new(@model, points)
      add(face)
    end

    def add(entity)
      @list << entity
      entity.geometry_changed!
      notify(:onElementAdded, self, entity)
      entity
    end

    def erase_entities(*entities)
      entities.flatten.each do |e|
        next unless @list.delete(e)
        id = e.entityID
        e.invalidate_entity!
        notify(:onElementRemoved, self, id)
      end
      @model.geometry_changed!
      @model.modified!
      nil
    end

    def clear!
      erase_entities(@list.dup)
    end
  end

  class Material < Entity
    attr_reader :name, :color

    def initialize(model, name, color = Color.new(255, 255, 255))
      super(model)
      @name = name
      @color = color
    end

    def display_name = @name
    def alpha = @color.alpha / 255.0

    def name=(name)
      @name = name.to_s
      changed!
    end

    def color=(color)
      @color = color.is_a?(Color) ? color : Color.new(color)
      changed!
    end

    def changed!
      touch_model!
      @model.geometry_changed!
      @model.materials.notify(:onMaterialChange, @model.materials, self)
    end
  end

  class Materials < Entity
    include Enumerable

    def initialize(model)
      super(model)
      @list = []
    end

    def each(&block) = @list.dup.each(&block)
    def count = @list.size
    alias size count
    alias length count
    def [](key) = key.is_a?(Integer) ? @list[key] : @list.find { |m| m.name == key.to_s }

    def add(name)
      material = Material.new(@model, unique_name(name.to_s))
      @list << material
      touch_model!
      notify(:onMaterialAdd, self, material)
      material
    end

    def remove(material)
      material = self[material] unless material.is_a?(Material)
      return false unless material && @list.delete(material)
      @model.entities.each { |e| e.material = nil if e.respond_to?(:material) && e.material.equal?(material) }
      material.invalidate_entity!
      touch_model!
      notify(:onMaterialRemove, self, material)
      true
    end

    def current = nil

    private

    def unique_name(name)
      return name unless self[name]
      (1..).lazy.map { |i| "#{name}#{i}" }.find { |n| self[n].nil? }
    end
  end

  class Layer < Entity
    attr_reader :name

    def initialize(model, name, visible = true)
      super(model)
      @name = name
      @visible = visible
    end

    def display_name = @name
    def visible? = @visible
    def folder = nil

    # Layer observers have onLayerChanged from host 14 on.
    def visible=(value)
      value = value ? true : false
      return value if value == @visible
      @visible = value
      touch_model!
      @model.geometry_changed!
      @model.layers.notify(:onLayerChanged, @model.layers, self) if Hostsim.since?(14)
      value
    end

    def name=(name)
      @name = name.to_s
      touch_model!
      @model.layers.notify(:onLayerChanged, @model.layers, self) if Hostsim.since?(14)
      @name
    end
  end

  class Layers < Entity
    include Enumerable

    def initialize(model)
      super(model)
      @list = [Layer.new(model, 'Layer0')]
    end

    def each(&block) = @list.dup.each(&block)
    def count = @list.size
    alias size count
    alias length count
    def [](key) = key.is_a?(Integer) ? @list[key] : @list.find { |l| l.name == key.to_s }

    def add(name)
      existing = self[name]
      return existing if existing
      layer = Layer.new(@model, name.to_s)
      @list << layer
      touch_model!
      notify(:onLayerAdded, self, layer)
      layer
    end
  end
end
