require 'base64'
require 'json'
require 'time'

module Hostsim
  class ModelFormatError < StandardError; end

  # Values an attribute dictionary can hold, and their JSON form in a model file.
  module AttributeValue
    module_function

    def check!(value)
      case value
      when nil, true, false, Integer, Float, String, Geom::Point3d, Geom::Vector3d, Sketchup::Color, Time then value
      when Array
        value.each { |v| check!(v) } unless value.all?(Integer)
        value
      else raise ArgumentError, "cannot store a #{value.class} in an attribute dictionary"
      end
    end

    def encode(value)
      case value
      when Geom::Point3d then { '$point' => value.to_a }
      when Geom::Vector3d then { '$vector' => value.to_a }
      when Sketchup::Color then { '$color' => value.to_a }
      when Time then { '$time' => value.utc.iso8601(6) }
      when Float then value.finite? ? value : { '$float' => value.to_s }
      when String
        text = value.dup.force_encoding(Encoding::UTF_8)
        text.valid_encoding? ? text : { '$bytes' => Base64.strict_encode64(value) }
      when Array then value.all?(Integer) ? value : value.map { |v| encode(v) }
      else value
      end
    end

    def decode(value)
      case value
      when Array then value.all?(Integer) ? value : value.map { |v| decode(v) }
      when Hash
        raise ModelFormatError, "unknown stored value #{value.keys.inspect}" unless value.size == 1
        key, data = value.first
        case key
        when '$point' then Geom::Point3d.new(numbers(data, 3))
        when '$vector' then Geom::Vector3d.new(numbers(data, 3))
        when '$color' then Sketchup::Color.new(numbers(data, 4))
        when '$time' then Time.iso8601(data.to_s)
        when '$float' then { 'NaN' => Float::NAN, 'Infinity' => Float::INFINITY, '-Infinity' => -Float::INFINITY }.fetch(data.to_s)
        when '$bytes' then Base64.strict_decode64(data.to_s).force_encoding(Encoding::ASCII_8BIT)
        else raise ModelFormatError, "unknown stored value #{key}"
        end
      else value
      end
    rescue ArgumentError, KeyError => e
      raise ModelFormatError, "bad stored value: #{e.message}"
    end

    # Option values may be written plainly in hand-made files: a colour as [r, g, b].
    def decode_like(default, value)
      return Sketchup::Color.new(numbers(value, 3..4)) if default.is_a?(Sketchup::Color) && value.is_a?(Array)
      return Geom::Vector3d.new(numbers(value, 3)) if default.is_a?(Geom::Vector3d) && value.is_a?(Array)
      return Time.iso8601(value) if default.is_a?(Time) && value.is_a?(String)
      decode(value)
    rescue ArgumentError => e
      raise ModelFormatError, "bad option value: #{e.message}"
    end

    def numbers(data, count)
      ok = data.is_a?(Array) && data.all? { |v| v.is_a?(Numeric) && v.finite? } &&
           (count.is_a?(Range) ? count.cover?(data.size) : data.size == count)
      raise ModelFormatError, "expected #{count} numbers, got #{data.inspect[0, 60]}" unless ok
      data
    end
  end

  # The stand-in's model file: JSON with geometry (boxes, extrusions, faces), materials, layers, styles,
  # scenes, options and the attribute dictionaries of the model and its faces.
  module ModelFile
    FORMAT = 1

    module_function

    # Reads into a new model; a damaged file raises ModelFormatError and changes nothing.
    def load(path)
      text = begin
        File.read(path, encoding: 'UTF-8')
      rescue SystemCallError => e
        raise ModelFormatError, "cannot read #{path}: #{e.message}"
      end
      data = begin
        JSON.parse(text)
      rescue JSON::ParserError, EncodingError => e
        raise ModelFormatError, "#{path} is not JSON: #{e.message.lines.first&.strip}"
      end
      raise ModelFormatError, "#{path} is not a hostsim model (no \"hostsim_model\": #{FORMAT})" unless data.is_a?(Hash) && data['hostsim_model'] == FORMAT
      model = build(data)
      model.hostsim_loaded(File.expand_path(path), data['guid'].is_a?(String) && !data['guid'].empty? ? data['guid'] : nil)
      model
    rescue ModelFormatError => e
      raise e if e.message.start_with?(path.to_s)
      raise ModelFormatError, "#{path}: #{e.message}"
    rescue StandardError => e
      # Whatever else a damaged file trips over is still a damaged file, not a crash of the host.
      raise ModelFormatError, "#{path}: damaged model: #{e.class}: #{e.message.lines.first&.strip}"
    end

    # Writes beside the target and renames it into place, so a failed save keeps the old file.
    def save(model, path)
      text = JSON.generate(dump(model))
      temporary = "#{path}.saving"
      File.write(temporary, text)
      File.rename(temporary, path)
      true
    ensure
      File.delete(temporary) if temporary && File.exist?(temporary)
    end

    def build(data)
      model = Sketchup::Model.new
      list(data, 'materials').each do |m|
        material = model.materials.add(string(m, 'name'))
        material.color = Sketchup::Color.new(AttributeValue.numbers(m.fetch('color'), 3..4))
      end
      list(data, 'layers').each do |l|
        layer = model.layers.add(string(l, 'name'))
        layer.visible = l.fetch('visible', true)
      end
      load_options(model.rendering_options, data['rendering_options'])
      load_options(model.shadow_info, data['shadow_info'])
      (data['options'] || {}).each do |name, values|
        provider = model.options[name] or raise ModelFormatError, "unknown options provider #{name}"
        load_options(provider, values)
      end
      list(data, 'styles').each do |s|
        settings = (s['rendering_options'] || {}).to_h do |k, v|
          [k, AttributeValue.decode_like(Sketchup::RenderingOptions::DEFAULTS[k], v)]
        end
        existing = model.styles[string(s, 'name')]
        style = existing || model.styles.hostsim_add(Sketchup::Style.new(model, s['name'], settings, s['description'].to_s))
        style.settings.replace(settings) if existing
      end
      if data['selected_style']
        style = model.styles[data['selected_style']] or raise ModelFormatError, "no style #{data['selected_style']}"
        model.styles.hostsim_select_quietly(style)
      end
      list(data, 'entities').each { |e| add_entity(model, e) }
      model.active_view.hostsim_show_camera(Sketchup::Camera.from_h(data['camera']), quiet: true) if data['camera']
      load_pages(model, data)
      load_attributes(model, data['attributes'])
      model
    end

    def dump(model)
      {
        'hostsim_model' => FORMAT,
        'guid' => model.guid,
        'camera' => model.active_view.camera.to_h,
        'materials' => model.materials.map { |m| { 'name' => m.name, 'color' => m.color.to_a } },
        'layers' => model.layers.map { |l| { 'name' => l.name, 'visible' => l.visible? } },
        'rendering_options' => model.rendering_options.to_h.transform_values { |v| AttributeValue.encode(v) },
        'shadow_info' => model.shadow_info.to_h.transform_values { |v| AttributeValue.encode(v) },
        'options' => model.options.to_h { |p| [p.name, p.to_h.transform_values { |v| AttributeValue.encode(v) }] },
        'styles' => model.styles.map do |s|
          { 'name' => s.name, 'description' => s.description,
            'rendering_options' => s.settings.transform_values { |v| AttributeValue.encode(v) } }
        end,
        'selected_style' => model.styles.selected_style&.name,
        'entities' => model.entities.select { |e| e.is_a?(Sketchup::Face) }.map { |f| dump_face(f) },
        'pages' => model.pages.map { |p| dump_page(model, p) },
        'selected_page' => model.pages.selected_page&.name,
        'attributes' => dump_attributes(model)
      }.compact
    end

    def dump_face(face)
      h = { 'type' => 'face', 'points' => face.points.map(&:to_a) }
      h['material'] = face.material.name if face.material
      h['layer'] = face.layer.name if face.layer && face.layer.name != 'Layer0'
      h['hidden'] = true if face.hidden?
      attributes = dump_attributes(face)
      h['attributes'] = attributes if attributes
      h
    end

    def dump_page(model, page)
      h = { 'name' => page.name, 'in_animation' => page.hostsim_in_animation?, 'delay_time' => page.delay_time,
            'transition_time' => page.transition_time, 'camera' => page.camera.to_h,
            'use_camera' => page.use_camera?, 'use_style' => page.use_style?,
            'use_shadow_info' => page.use_shadow_info?, 'description' => page.description }
      h['style'] = page.style.name if page.style && model.styles.include?(page.style)
      h['shadow_info'] = page.shadow_values.transform_values { |v| AttributeValue.encode(v) } if page.shadow_values
      h
    end

    def dump_attributes(entity)
      dicts = entity.attribute_dictionaries
      return nil if dicts.nil? || dicts.count.zero?
      dicts.to_h { |d| [d.name, d.to_h.transform_values { |v| AttributeValue.encode(v) }] }
    end

    def load_attributes(entity, data)
      return unless data
      raise ModelFormatError, 'attributes must be an object' unless data.is_a?(Hash)
      data.each do |name, values|
        raise ModelFormatError, "attribute dictionary #{name} must be an object" unless values.is_a?(Hash)
        dict = entity.attribute_dictionary(name, true)
        values.each { |k, v| dict[k] = AttributeValue.decode(v) }
      end
    end

    def load_options(target, values)
      return unless values
      raise ModelFormatError, 'options must be an object' unless values.is_a?(Hash)
      defaults = target.to_h
      target.load!(values.to_h { |k, v| [k, AttributeValue.decode_like(defaults[k], v)] })
    end

    def load_pages(model, data)
      pages = list(data, 'pages').map do |p|
        page = Sketchup::Page.new(model, string(p, 'name'))
        page.hostsim_include_in_animation = p.fetch('in_animation', true)
        page.delay_time = Float(p.fetch('delay_time', -1))
        page.transition_time = Float(p.fetch('transition_time', -1))
        page.camera = Sketchup::Camera.from_h(p['camera']) if p['camera']
        style = p['style'] && (model.styles[p['style']] or raise ModelFormatError, "scene #{p['name']}: no style #{p['style']}")
        page.style = style
        page.use_camera = p.fetch('use_camera', true)
        page.use_style = p.fetch('use_style', !style.nil?)
        page.use_shadow_info = p.fetch('use_shadow_info', !p['shadow_info'].nil?)
        page.description = p['description'].to_s
        if p['shadow_info']
          page.shadow_values = p['shadow_info'].to_h { |k, v| [k, AttributeValue.decode_like(Sketchup::ShadowInfo::DEFAULTS[k], v)] }
        end
        page
      end
      selected = case data['selected_page']
                 when nil then pages.first
                 when Integer then pages[data['selected_page']]
                 else pages.find { |p| p.name == data['selected_page'] }
                 end
      model.pages.hostsim_load(pages, selected)
    end

    def add_entity(model, e)
      raise ModelFormatError, 'an entity must be an object' unless e.is_a?(Hash)
      faces = case e['type']
              when 'face' then [points(e, 'points')]
              when 'triangles'
                pts = points(e, 'points')
                raise ModelFormatError, 'triangles need a multiple of 3 points' unless (pts.size % 3).zero?
                pts.each_slice(3).to_a
              when 'box' then box_faces(AttributeValue.numbers(e['min'], 3), AttributeValue.numbers(e['max'], 3))
              when 'extrusion' then extrusion_faces(points(e, 'profile'), AttributeValue.numbers(e['vector'], 3))
              else raise ModelFormatError, "unknown entity type #{e['type'].inspect}"
              end
      material = e['material'] && (model.materials[e['material']] or raise ModelFormatError, "no material #{e['material']}")
      if e['color']
        material = model.materials[e['color'].inspect] || model.materials.add(e['color'].inspect).tap do |m|
          m.color = Sketchup::Color.new(AttributeValue.numbers(e['color'], 3..4))
        end
      end
      layer = e['layer'] && (model.layers[e['layer']] or raise ModelFormatError, "no layer #{e['layer']}")
      faces.each do |pts|
        face = Sketchup::Face.new(model, pts)
        face.material = material
        face.layer = layer if layer
        face.hidden = true if e['hidden']
        load_attributes(face, e['attributes'])
        model.entities.add(face)
      end
    rescue ArgumentError => ex
      raise ModelFormatError, "entity #{e['type']}: #{ex.message}"
    end

    def box_faces(min, max)
      x0, y0, z0 = min
      x1, y1, z1 = max
      raise ModelFormatError, 'a box needs min below max on every axis' unless x0 < x1 && y0 < y1 && z0 < z1
      [[[x0, y0, z0], [x0, y1, z0], [x1, y1, z0], [x1, y0, z0]], [[x0, y0, z1], [x1, y0, z1], [x1, y1, z1], [x0, y1, z1]],
       [[x0, y0, z0], [x1, y0, z0], [x1, y0, z1], [x0, y0, z1]], [[x0, y1, z0], [x0, y1, z1], [x1, y1, z1], [x1, y1, z0]],
       [[x0, y0, z0], [x0, y0, z1], [x0, y1, z1], [x0, y1, z0]], [[x1, y0, z0], [x1, y1, z0], [x1, y1, z1], [x1, y0, z1]]]
    end

    def extrusion_faces(profile, vector)
      top = profile.map { |p| [p[0] + vector[0], p[1] + vector[1], p[2] + vector[2]] }
      sides = profile.each_index.map do |i|
        j = (i + 1) % profile.size
        [profile[i], profile[j], top[j], top[i]]
      end
      [profile.reverse, top] + sides
    end

    def list(data, key)
      value = data.fetch(key, [])
      raise ModelFormatError, "#{key} must be a list" unless value.is_a?(Array)
      value.each { |v| raise ModelFormatError, "#{key} entries must be objects" unless v.is_a?(Hash) }
    end

    def string(h, key)
      value = h[key]
      raise ModelFormatError, "#{key} must be a non-empty string" unless value.is_a?(String) && !value.empty?
      value
    end

    def points(h, key)
      pts = h[key]
      raise ModelFormatError, "#{key} must be a list of points" unless pts.is_a?(Array)
      pts.map { |p| AttributeValue.numbers(p, 3) }
    end
  end
end
